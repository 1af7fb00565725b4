// The scenario screen's transition; the program draws it with its registered effect of this name.
