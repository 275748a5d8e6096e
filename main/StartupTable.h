#pragma once

// The program's start-up table: the registrations of the libraries at the top of what the program links, each of
// which registers the libraries beneath it first (their classes and the hooks a higher layer installs in a lower one),
// run once by the start-up before any object is created by name. Tools that run the engine call the same functions
// (tests/main/RegistrationTest.cpp holds them to it). Main thread only.
void RunStartupTable();
