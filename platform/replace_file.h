// Replacing a file whole, for every file the program writes (profile, saved .jed files, the
// emulated board's chip file). The bytes go to a unique temporary file beside the file a
// path names (symbolic links followed, so the link stays a link), which is synced, given the
// old file's mode and renamed over it; every failure removes the temporary file and leaves
// the old file as it was. A file with more than one hard link is overwritten in place
// instead, once its new content has been written whole, so that every name keeps seeing it;
// that write is not atomic, which is the price of keeping the links.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The file a path names once its symbolic links are followed; for a dangling link, the path
// it points to, where a new file is then made. False with the reason in *error.
bool FollowLinks(std::string path, std::string* resolved, std::string* error);

// Starts replacing `path`. Returns the descriptor to write to, or -1 with the reason in
// *error (a fragment such as "it is read-only (mode 444)" for the caller's own sentence).
// A file whose mode gives no one write permission counts as read-only even for root.
int BeginReplace(const std::string& path, std::string* error);

// Writes `count` bytes to a replacement; false (and the replacement marked failed) when not
// all of them went out.
bool WriteReplacement(int fd, const void* bytes, std::size_t count);

// Marks a replacement failed without writing (a caller that lost bytes on its own side).
void SpoilReplacement(int fd);

// Puts the replacement in place and closes `fd`; false with the reason in *error when any
// write, the sync or the rename failed, and then the old file is as it was.
bool FinishReplace(int fd, std::string* error);

// Closes `fd` and removes its temporary file; the old file stays.
void AbandonReplace(int fd);

bool IsReplacement(int fd);

// Abandons every replacement still open (a program on its way out, a test's reset).
void AbandonAllReplacements();

// Removes the temporary files that replacements of `path` left behind when their program was
// killed before the rename: only this replacer's own names (".NAME.XXXXXX" beside the file),
// regular files of this user, older than `before`, that no one holds locked. Call it only
// while holding a lock that every replacer of `path` holds, so that none of them is live.
// Returns how many were removed.
int RemoveStaleReplacements(const std::string& path, long long before);

// The whole job in one call.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error);
