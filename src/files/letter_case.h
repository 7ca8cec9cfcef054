#pragma once

#include <string>
#include <string_view>

namespace nightjob {

// Names are matched without regard to case by folding the ASCII letters
// alone: a to z become capitals, every other byte stays as it is.

inline bool isAsciiLetter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }
inline char foldedByte(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte; }
inline char smallByte(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

// The name with its ASCII letters made capitals, or small letters.
std::string foldedName(std::string_view name);
std::string smallName(std::string_view name);

// Compares a name, its letters folded, with a folded name: below zero,
// zero or above zero as strcmp does.
int compareFolded(std::string_view name, std::string_view folded);

// Compares two names with the letters of both folded.
int compareBothFolded(std::string_view left, std::string_view right);

// Whether `left` comes before `right` when names are sorted without regard
// to case and, among names that fold alike, bytewise.
bool foldedOrderLess(std::string_view left, std::string_view right);

}  // namespace nightjob
