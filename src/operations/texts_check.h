// At start: the texts that no longer find their entry (the account file changed by hand
// or by a copy of the program that keeps no texts) are said, never dropped.
#pragma once

#include "account/entry_texts.h"
#include "operations/totals.h"

// Tavol1.TXT read before the summary bar, so that the bar's reading of Tavol1.DAT is the
// check's reading too (DrawSummaryBarWatching), rather than a second one.
class AccountTextsWatch final : public EntryWatch {
  public:
    AccountTextsWatch();
    void See(const CheckEntry& entry) override {
        if (Present && Code == 0) Texts.See(entry);
    }
    void Restart() override;

  private:
    friend void CheckEntryTexts(AccountTextsWatch& watched);
    TextsInFileOrder Texts;
    bool Present = false;
    int Code = 0;
};

// For Tavol1.TXT and Tavol3.TXT: a notice in colour 11 when some of its lines find no
// entry in the file beside it, and a refusal when it is there and cannot be read (it is
// then protected, and so are the saves that would write it). Tavol1.DAT's entries are
// those watched when the watch saw the whole file; it is read here otherwise.
void CheckEntryTexts(AccountTextsWatch& watched);
