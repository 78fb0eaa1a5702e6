// At start: the texts that no longer find their entry (the account file changed by hand
// or by a copy of the program that keeps no texts) are said, never dropped.
#pragma once

#include "account/entry_texts.h"
#include "operations/totals.h"

// A texts file read before a reading of its account file at start (the summary bar's of
// Tavol1.DAT, the form check's of Tavol3.DAT), so that the check of the texts takes that
// reading as its own rather than a second one.
class EntryTextsWatch final : public EntryWatch {
  public:
    explicit EntryTextsWatch(const char* accountName);
    void See(const CheckEntry& entry) override {
        if (Code == IoOk) Texts.See(entry);
    }
    void Restart() override;

  private:
    friend void CheckEntryTexts(EntryTextsWatch& account, EntryTextsWatch& uncleared);
    const char* AccountName;
    TextsInFileOrder Texts;
    // IoFileNotFound while there is no texts file.
    IoCode Code = IoFileNotFound;
};

// For Tavol1.TXT and Tavol3.TXT: a notice in colour 11 when some of its lines find no
// entry in the file beside it, and a refusal when it is there and cannot be read (it is
// then protected, and so are the saves that would write it). The entries of an account
// file are those its watch saw when it saw the whole file; the file is read here otherwise.
void CheckEntryTexts(EntryTextsWatch& account, EntryTextsWatch& uncleared);
