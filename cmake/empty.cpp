// A folder that has no routines yet still builds a library.
