#pragma once

#include "base/containers/String.h"

// The text of an objective's notice: a localized format in which the first "%s" stands for the objective's
// description. A translation is text from outside, never a printf format: only that first "%s" is replaced, every
// other "%" is copied as it stands, and the description is cut to kMaxNoticeDescription characters.
constexpr int kMaxNoticeDescription = 64;
String FormatObjectiveNotice(const String& format, const String& description);
