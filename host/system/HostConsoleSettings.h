#pragma once

// The console's own settings that the program reads.

// The language setting, as the console numbers it: 0 Japanese, 1 English, 2 French, 3 Spanish, 4 German, 5 Italian,
// 6 Dutch, 7 Portuguese. English unless set.
void HostSetLanguageSetting(int setting);
int HostGetLanguageSetting();
