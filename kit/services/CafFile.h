#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/services/AudioRecorder.h"

namespace kit {

// CAF files of linear PCM as the recorders write them: the 8-byte file header
// ("caff", version 1, flags 0), then a "desc" chunk, a "free" chunk that pads
// the audio to offset 4096, and a "data" chunk whose body is a 4-byte edit
// count followed by the interleaved little-endian samples. Chunk sizes are
// 64-bit big-endian and never 0.
std::string makeCafFile(std::string_view pcm, const AudioRecorderSettings& settings);
// The first kCafAudioOffset bytes of such a file whose "data" size is all
// ones (its audio runs to the end of the file): the head of a recording
// still being written, whose samples follow as they come.
std::string makeCafHeadOfUnknownLength(const AudioRecorderSettings& settings);
inline constexpr std::size_t kCafAudioOffset = 4096;

// The length in seconds of the audio in a CAF file of linear PCM (any chunk
// order; a "data" size of all ones runs to the end of the file), or nullopt
// when it is not such a file.
std::optional<double> cafDurationSeconds(std::string_view caf);

}  // namespace kit
