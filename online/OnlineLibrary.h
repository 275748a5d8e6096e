#pragma once

// The online code's registration: the libraries beneath it first (the game's), then the online classes in their
// order. The start-up table runs it; tools and tests call it too. Calling it again changes nothing. Main thread only.
void RegisterOnline();
