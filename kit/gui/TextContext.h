#pragma once

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace kit {

class Font;

namespace internal {

// The one pango context every measurement and drawing uses (main thread).
PangoContext* textContext();
// A new description of `font`; the caller frees it with pango_font_description_free.
PangoFontDescription* newFontDescription(const Font& font);

}  // namespace internal
}  // namespace kit
