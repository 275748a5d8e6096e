#pragma once

// The slot of a service interface that a lower folder calls and a higher one implements (README, Layout): at most one
// instance is installed at a time, by the start-up table (or a test), and callers skip their step while none is.
// A service derives from InstalledService<itself>:
//
//     class AIManagerService : public InstalledService<AIManagerService> { ... };
//
// Main thread only. The slot never owns the instance; whoever installs it removes it (Install(nullptr), or the
// previous one given back) before the instance goes.
template <typename Service>
class InstalledService
{
public:
    // The installed instance, null when none.
    static Service* Get() { return sInstalled; }
    // Installs the instance (null removes it) and answers the one installed before.
    static Service* Install(Service* service)
    {
        Service* previous = sInstalled;
        sInstalled = service;
        return previous;
    }

protected:
    InstalledService() = default;
    InstalledService(const InstalledService&) = default;
    InstalledService& operator=(const InstalledService&) = default;
    ~InstalledService() = default;

private:
    inline static Service* sInstalled = nullptr;
};
