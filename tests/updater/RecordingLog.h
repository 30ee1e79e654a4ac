#pragma once
// A status log that records what the status window would show, for runs in
// the test's own process.
#include "updater/StatusLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

using Piece = std::pair<std::string, LineEnd>; // a text and whether it ended its line

// The log as the status window shows it, and each piece as it was written.
// Read from other threads while the run writes.
class RecordingLog : public StatusLog {
  public:
    void WriteStatus(const std::string& Text, LineEnd EndLine) override {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FText += EndLine == LineEnd::End ? Text + "\r\n" : Text;
        FPieces.emplace_back(Text, EndLine);
    }
    std::string Text() const {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return FText;
    }
    void Clear() {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FText.clear();
        FPieces.clear();
        FNotes.clear();
    }
    // What only the run's record keeps, one note each.
    void WriteNote(const std::string& Text) override {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FNotes.push_back(Text);
    }
    std::vector<std::string> Notes() const {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return FNotes;
    }
    std::vector<Piece> Pieces() const {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return FPieces;
    }
    // The user closes the status window (from another thread); the run sees
    // it the next time its wait wakes.
    void RequestClose() {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FCloseRequested = true;
    }
    bool TakeCloseRequest() override {
        const std::lock_guard<std::mutex> Lock(FMutex);
        return std::exchange(FCloseRequested, false);
    }

  private:
    mutable std::mutex FMutex;
    std::string FText;
    std::vector<Piece> FPieces;
    std::vector<std::string> FNotes;
    bool FCloseRequested = false;
};
