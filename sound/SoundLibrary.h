#pragma once

// The sound library's registration: the core library's (reverb zones are its prisms), then the sound resources,
// instances, mute groups, streams, reverb zones and the sound manager (kSoundClasses). The movie player (sound/movie)
// registers nothing. Calling it again changes nothing. Main thread only.
void RegisterSound();
