#include "entity/view/FirstPersonDisplayState.h"

// The members' own teardown, in the reverse of their declaration, is the order the banner gives.
FirstPersonDisplayState::~FirstPersonDisplayState() = default;
