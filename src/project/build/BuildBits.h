#pragma once

// Bits of the build state word the application keeps (0 = idle). Build and ReBuild All start
// with Compiling | Linking, Build && Run adds RunAfter, a single-file Compile is exactly
// Compiling, Make Library adds MakingLibrary. Each step clears its bit when it ends; RunAfter
// is cleared by the debugger when the program starts.
namespace BuildBits {
inline constexpr int kCompiling = 2;
inline constexpr int kLinking = 4;
inline constexpr int kRunAfter = 8;
inline constexpr int kMakingLibrary = 16;
}  // namespace BuildBits
