// At start: the texts that no longer find their entry (the account file changed by hand
// or by a copy of the program that keeps no texts) are said, never dropped.
#pragma once

// For Tavol1.TXT and Tavol3.TXT: a notice in colour 11 when some of its lines find no
// entry in the file beside it, and a refusal when it is there and cannot be read (it is
// then protected, and so are the saves that would write it).
void CheckEntryTexts();
