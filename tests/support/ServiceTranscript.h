#pragma once

#include <string>
#include <vector>

class CoreObject;

// What the recording fakes of the services (RecordingServices.h) were asked, one line per call in call order, e.g.
// "AIManager.RemoveObject Bob": the service's class without "Service", the operation, then its arguments, objects by
// name ("null" for none). Operations that only answer a question are not written down.
class ServiceTranscript
{
public:
    void Add(const std::string& line) { mLines.push_back(line); }
    void Clear() { mLines.clear(); }
    const std::vector<std::string>& GetLines() const { return mLines; }
    // The lines that start with the prefix, in order.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;

    // An object as the lines name it: its name, or "null".
    static std::string Name(CoreObject* object);

private:
    std::vector<std::string> mLines;
};
