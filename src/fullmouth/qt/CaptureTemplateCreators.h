#pragma once
// The component container's creators of the capture template dialogs, for
// an edition whose database serves templates: the intraoral capture
// selection lists the database's templates and offers to continue the
// active full-mouth series; the template select dialog lists, saves and
// deletes templates through the database.

struct TRQComponentCreators;

void SetCaptureTemplateCreators(TRQComponentCreators& creators);
