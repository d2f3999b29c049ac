// What a file name refers to, for telling whether two names are one file.
//
// Names are taken as the program's other file operations take them,
// relative to the working directory, following symbolic links.
#ifndef ZARNOOK_IO_FILENAMES_H
#define ZARNOOK_IO_FILENAMES_H

#include <string>

// The directory part of `path`: "." for a bare name, "/" for a name in the
// root directory.
std::string directoryOf(const std::string& path);

// The absolute path of the file `name` finally refers to, with every
// symbolic link followed, a dangling one included. For a name that does not
// exist, the path it would be created at: its directory resolved, its last
// part kept. Where even the directory cannot be resolved, the name as the
// links lead to it.
std::string resolvedPath(const std::string& name);

// Whether `a` and `b` name the same file: the same device and inode when
// both exist, otherwise the same resolved path.
bool sameFile(const std::string& a, const std::string& b);

#endif
