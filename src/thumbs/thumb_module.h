#pragma once

// The entry points of the velmora-thumbs module.

// A JPEG thumbnail (fit in 512×512,
// quality 75) of `source` written to `destination`, when the image decodes as the loader
// `family` ("jpeg", "png", "webp", "gif", "tiff"). Returns 1 on success, 0 otherwise.
extern "C" int velmora_render_thumb(const char* source, const char* family, const char* destination);

// A copy of `source` scaled down so that its long side is `max_side`, written to
// `destination_stem` followed by the returned suffix: ".jpg", ".png" or ".webp" for an image of
// that type, ".png" for any other. "" when its long side is at most `max_side` (nothing written);
// null when it does not decode or the copy cannot be written.
extern "C" const char* velmora_fit_image(const char* source, int max_side, const char* destination_stem);
