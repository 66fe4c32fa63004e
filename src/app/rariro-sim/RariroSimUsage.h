#pragma once

#include <string>

// The text of `rariro-sim --help`; the manual page is generated from it at build time.
std::string RariroSimUsage();
