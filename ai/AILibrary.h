#pragma once

// The AI library's registration: the weapons library first (which runs the libraries beneath it), then the AI's
// classes. Calling it again changes nothing. Main thread only.
void RegisterAI();
