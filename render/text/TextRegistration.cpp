/*
 * A null-ended table of class descriptors, with TypefaceStyle ahead of Typeface, whose list refers
 * to it.
 */
#include "render/text/TextRegistration.h"

#include "render/text/Font.h"
#include "render/text/Typeface.h"

ClassDescriptor* const kTextClasses[] = {
    &Font::StaticClassDescriptor,
    &TypefaceStyle::StaticClassDescriptor,
    &Typeface::StaticClassDescriptor,
    nullptr,
};
