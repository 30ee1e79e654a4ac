#pragma once
// The one move that every step of the hand-over and of the way back goes
// through, so one place keeps its rules: the new name is on disk before the
// call returns (a move still in the cache could be lost when the
// application is relaunched or the power fails), and nothing is deleted
// before its replacement is in place.

#include <string>

// How a move treats a file that already has the new name.
enum class MoveTarget {
    MustBeFree,          // that file stays and the move fails
    Replace,             // that file goes in the same step as the new one arrives
    ReplaceEvenReadOnly, // the same, and a read-only one goes too; when the move
                         // fails it keeps its attribute
};

// The system's error code, read at once; ERROR_SUCCESS when moved.
unsigned long MoveDurably(const std::string& From, const std::string& To, MoveTarget Target);
