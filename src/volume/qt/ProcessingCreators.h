#pragma once
// The full workstation's creators of the tomography processing tools and
// the reconstruction-queue front end, configured from the program's
// settings. The viewer edition does not call this: its creators stay empty.

struct TRQComponentCreators;

void SetProcessingCreators(TRQComponentCreators& creators);
