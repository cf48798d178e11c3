// Builds zip archives for tests.
#pragma once

#include <map>
#include <string>

namespace vantor {

// The bytes of an archive that holds, uncompressed, the given contents by their paths.
std::string ZipArchive(const std::map<std::string, std::string>& members);

// An archive as a common zip tool writes it to a pipe: members deflated, with extra fields and with their sizes after
// their data, and a folder of its own. It holds "strings.conf" (!system 2002 to 2004, each "Zipped"), "pack/" and
// "pack/first.vtd".
std::string PipedZipArchive();

}  // namespace vantor
