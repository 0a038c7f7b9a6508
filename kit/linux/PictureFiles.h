#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/Image.h"

namespace kit {

// The picture files the camera and album folders hold: PNG and JPEG files
// by their extension (any case), hidden files left out.
bool isPictureFileName(std::string_view name);
// The picture files directly in `folder`, full paths sorted by name; empty
// when the folder cannot be read. Only regular files (links followed) count.
std::vector<std::string> pictureFilesIn(const std::string& folder);
// A picture file decoded with the orientation its EXIF data gives (null when
// unreadable, not a regular file or over the picture cap). With `minSide` >
// 0 it is decoded reduced as far as its shorter side keeps that many
// pixels: a picture is decoded at about the size it is shown, not at the
// camera's, and one too large to decode whole still comes.
Image readPictureFile(const std::string& path, int minSide = 0);

}  // namespace kit
