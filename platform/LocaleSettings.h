#pragma once

// Reads the user's decimal separator once, the way Qt reads the locale
// (LC_ALL, then LC_NUMERIC, then LANG), and makes it the one the number
// texts use.
void readDecimalSeparatorFromLocale();

// Puts the toolkit's own texts (file dialogs, standard buttons) into the
// user's language, as the desktop's own dialogs would be.
void installToolkitTranslations();
