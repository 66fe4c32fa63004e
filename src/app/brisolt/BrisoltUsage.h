#pragma once

// The text of `brisolt --help`; the manual page is generated from it at build time.
const char* BrisoltUsage();
