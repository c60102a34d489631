// A photo-like JPEG for the memory and fill measurements.
#pragma once

#include <string>

// Writes a `width` x `height` JPEG of gradients with fine noise, so that it
// has the size of a camera's (quality 90, 4:2:0 as cameras write it), to
// `path`. False when it cannot be written.
bool MakePhotoJpeg(const std::string& path, int width, int height);
