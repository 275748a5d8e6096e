#pragma once

#include "base/containers/String.h"

// The fixed vocabulary that binds the names designers give in animation state machines to the game: the action
// names (the conditions game objects answer, by id), the animation variable names (the values the game writes, by
// id), the prefixes of the special animation sets and the animation event texts the game reacts to. Constant
// tables, shared by every animated owner.

// How many animation variables the game writes (ids 0 to 37).
inline constexpr int kAnimationVariableCount = 38;

// The id of the first action whose name equals the name without regard to case (the length must match), else -1.
int LookupAnimationAction(const String& name);
int LookupAnimationAction(const char* name);
// The name of the variable of that id, else the empty string; the answer tells whether the name is not empty.
bool LookupAnimationVariable(int id, String& name);
// The name of the variable of that id, the empty string for none.
const char* GetAnimationVariableName(int id);

// The prefixes of the special animation sets ("Crawl.", "Ladder.", ...), in table order.
inline constexpr int kAnimationSetPrefixCount = 6;
extern const char* const kAnimationSetPrefixes[kAnimationSetPrefixCount];

// The animation event texts the game code recognises, and the mark of a message event.
inline constexpr int kAnimationEventTextCount = 34;
extern const char* const kAnimationEventTexts[kAnimationEventTextCount];
inline constexpr const char* kAnimationMessageEventMark = "Message:";
// Whether the text is one of the recognised event texts (exactly) or contains the message mark.
bool IsAnimationEventText(const String& text);
