// Where the system description comes from on Linux: /sys, /proc and /etc, read afresh for each command
// (the raw SMBIOS table excepted, which is read once).
#pragma once

#include <string>
#include <vector>

namespace velsys {

// The answer of one upper-cased command with its argument; unknown commands answer nothing.
std::string RunCommand(const std::string& command, const std::string& argument);

// Every source path is read below this folder; empty means "/". VELSYSINFO_ROOT points it at a copy
// of /sys, /proc and /etc (a test machine has none of the hardware being described).
std::string SourcePath(const std::string& path);

// One fixed file system: a name, and whether its space could be read.
struct TDiskSpace {
    std::string Name;
    bool Known = false;
    double Free = 0, Total = 0;
};
// "name(free of total) ..." then "[n Drive - free in total]".
std::string DiskText(const std::vector<TDiskSpace>& disks);

}  // namespace velsys
