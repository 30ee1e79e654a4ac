#pragma once
// Lets a test set the program-wide version record to another system's.
#include "framework/SystemInfo.h"

// Puts the program-wide version record back when the test ends.
class VersionRecordScope {
  public:
    VersionRecordScope() : FSaved(WindowsVersion()) {}
    VersionRecordScope(const VersionRecordScope&) = delete;
    VersionRecordScope& operator=(const VersionRecordScope&) = delete;
    ~VersionRecordScope() { WindowsVersion() = FSaved; }

  private:
    WindowsVersionRecord FSaved;
};
