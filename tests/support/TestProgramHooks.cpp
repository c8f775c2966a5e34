// Program hooks that the framework calls, as supplied by test programs.
