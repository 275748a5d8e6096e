#pragma once

// The alternate build of the online program: a second configuration that differs only where a sentence of the online
// code says so. CMake's DROVMARK_ONLINE_ALTERNATE builds it; each difference reads this one constant.
#ifndef DROVMARK_ONLINE_ALTERNATE
#define DROVMARK_ONLINE_ALTERNATE 0
#endif
constexpr bool kOnlineAlternateBuild = DROVMARK_ONLINE_ALTERNATE != 0;
