#pragma once
// Resource identifiers. The numbers are part of the locale file format and of
// the settings, so they never change.
