#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Conversion routines of the voice notes. Recordings are 8000 Hz mono 16-bit
// linear PCM inside a CAF file; they travel as AMR-NB ("#!AMR\n" and frames),
// and received notes (AMR, or AMR inside a 3GP file) are played as WAV.
// Every routine reads only within the bytes it is given: sizes and offsets
// read from a file are checked before they are used.

using PXBytes = std::vector<std::uint8_t>;

inline constexpr int kPXAmrSamplesPerFrame = 160;  // 20 ms at 8000 Hz
inline constexpr std::size_t kPXWavHeaderSize = 48;

// The AMR frame size in bytes, header byte included, for a frame header byte
// (mode in bits 3 to 6). Modes 8 to 15 carry no speech frame: size 1.
int amrFrameSize(std::uint8_t headerByte);

// CAF (as the recorder writes it) to AMR-NB 12.2 kbit/s. The audio starts at
// `cafDataOffset`; an unrecognised layout is encoded whole as PCM. nullopt when
// no byte is left to encode.
std::optional<PXBytes> encodeCafToAmr(std::span<const std::uint8_t> caf, int channels, int bitsPerSample);

// Offset of the audio in a CAF file: the first byte of the "data" chunk's body
// (its 4-byte edit count included) when the first three chunks are "desc",
// "free" and "data", each with a size whose low 32 bits are not 0; 0 otherwise,
// and 0 when a chunk runs past the end of the bytes.
std::size_t cafDataOffset(std::span<const std::uint8_t> caf);

// The 64-bit big-endian number held by the first 8 bytes.
std::uint64_t readUInt64BigEndian(const std::uint8_t* bytes);

// PCM to AMR-NB, every frame in mode 7 (12.2 kbit/s, 32 bytes per 20 ms).
// A partial frame at the end is dropped. Supported input: 1 or 2 channels of
// 8 or 16 bits; any other layout gives the magic alone.
PXBytes encodePcmToAmr(std::span<const std::uint8_t> pcm, int channels, int bitsPerSample);

// Reads one frame of 160 16-bit samples into `out` from `in`, which must hold
// the returned number of bytes (the input size of one frame); 0 for an
// unsupported layout.
std::size_t readPcmFrame(std::int16_t* out, const std::uint8_t* in, int channels, int bitsPerSample);

// The input size of one frame of 160 samples, 0 for an unsupported layout.
std::size_t pcmFrameBytes(int channels, int bitsPerSample);

// AMR (or AMR inside a 3GP file) to WAV, 8000 Hz mono 16-bit after a 48-byte
// header. nullopt for empty data or data that is not AMR; the AMR itself,
// unconverted, when no first frame can be read.
std::optional<PXBytes> decodeAmrToWav(std::span<const std::uint8_t> data);

// The AMR stream of a 3GP file as an AMR file ("#!AMR\n" and the frames of the
// box after "ftyp"), or the input unchanged when it is not such a file or a box
// size does not fit the data.
PXBytes amrFrom3gpData(std::span<const std::uint8_t> data);

// The first frame at `position`: copies it into `frame` (room for 32 bytes) and
// sets `frameSize` and `headerByte`. Returns the bytes the frame takes, 0 when
// there is no whole speech frame there.
std::size_t readFirstAmrFrame(std::span<const std::uint8_t> data, std::size_t position, std::uint8_t* frame,
                              int& frameSize, std::uint8_t& headerByte);

// The next frame at or after `position` that starts with `headerByte` and has
// `frameSize` bytes. Returns the bytes advanced (skipped bytes plus the frame),
// 0 when no further whole frame exists.
std::size_t readNextAmrFrame(std::span<const std::uint8_t> data, std::size_t position, std::uint8_t* frame,
                             int frameSize, std::uint8_t headerByte);

// Appends the 48-byte WAV header for `frames` decoded frames of 320 bytes.
void appendWavHeader(PXBytes& out, std::uint32_t frames);
