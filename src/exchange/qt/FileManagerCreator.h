#pragma once
// The full workstation's creator of the file manager: the container creates
// it with its Qt windows, and the tomography import dialog keeps its folder
// and extension in the file manager's section of the container's settings.
// The viewer edition does not call this: its file manager stays null.

struct TRQComponentCreators;

void SetFileManagerCreator(TRQComponentCreators& creators);
