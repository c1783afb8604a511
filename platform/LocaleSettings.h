#pragma once

// Reads the user's decimal separator once, the way Qt reads the locale
// (LC_ALL, then LC_NUMERIC, then LANG), and makes it the one the number
// texts use.
void readDecimalSeparatorFromLocale();
