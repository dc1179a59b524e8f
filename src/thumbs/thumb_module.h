#pragma once

// The one entry point of the velmora-thumbs module: a JPEG thumbnail (fit in 512×512,
// quality 75) of `source` written to `destination`, when the image decodes as the loader
// `family` ("jpeg", "png", "webp", "gif", "tiff"). Returns 1 on success, 0 otherwise.
extern "C" int velmora_render_thumb(const char* source, const char* family, const char* destination);
