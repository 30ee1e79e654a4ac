#pragma once
// Where a run reports its progress: the status window's log, or whatever a
// test records it in.
//
// A step is written in two pieces: first its description, ending in "..."
// and without line end, so that it shows while the step goes on; then, on
// the same line, its outcome ("Done.", "Failed.", a code) with a line end.

#include <string>

// Whether a piece of the log ends its line.
enum class LineEnd {
    Open, // a step's description: its outcome follows on the same line
    End,  // the line is whole
};

class StatusLog {
  public:
    virtual ~StatusLog() = default;
    // Appends Text, then a line end when EndLine says so.
    virtual void WriteStatus(const std::string& Text, LineEnd EndLine) = 0;
    // Something support should read that the window does not show (why a
    // step failed); only a record keeps it.
    virtual void WriteNote(const std::string& Text) { static_cast<void>(Text); }
    // True when the user has asked to close the window since the last call;
    // the request is taken back, so the window stays.
    virtual bool TakeCloseRequest() { return false; }
};
