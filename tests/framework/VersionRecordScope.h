#pragma once
// Lets a test set the program-wide version record to another system's.
#include "framework/SystemInfo.h"

// Puts the program-wide version record back when the test ends.
class VersionRecordScope {
  public:
    VersionRecordScope() : saved_(WindowsVersion()) {}
    VersionRecordScope(const VersionRecordScope&) = delete;
    VersionRecordScope& operator=(const VersionRecordScope&) = delete;
    ~VersionRecordScope() { WindowsVersion() = saved_; }

  private:
    WindowsVersionRecord saved_;
};
