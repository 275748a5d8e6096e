#pragma once

// The core library's registration: the object model's base classes and manager classes (RegisterCoreClasses), then
// the prism that render and reverb zones derive from (ExtrusionPrism). Every program, tool and test that makes objects
// by name calls it, or the registration of a library above, before the first object is made. Calling it again changes
// nothing, and after ClassRegistry::Destroy it registers afresh. Main thread only.
void RegisterCore();
