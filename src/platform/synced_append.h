// A file that only grows, each addition on disk before the call that makes it returns,
// and the whole reading of a small file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_codes.h"

class AppendedFile {
  public:
    AppendedFile() = default;
    ~AppendedFile() { Close(); }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    // Makes the file, which must not exist, with first as its content; the file and its
    // name are synced. IoOk, or the code of the failure (nothing is then left behind).
    IoCode Create(const std::string& name, std::string_view first);
    // Adds bytes at the end and syncs them. On a failure the file is cut back to what it
    // held before, so the next addition follows whole ones; when even that fails, every
    // later addition is refused (IoAppendBroken). IoOk or the code.
    IoCode Add(std::string_view bytes);
    bool IsOpen() const { return Fd >= 0; }
    // True while every addition since Create reached the disk.
    bool Whole() const { return AllKept; }
    // Lets the file go; it stays on disk as it is.
    void Close();

  private:
    int Fd = -1;
    uint64_t Length = 0;
    bool AllKept = true;
    bool Broken = false;
};
