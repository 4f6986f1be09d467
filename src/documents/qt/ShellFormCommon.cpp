/*
 * Emits the shared form template's member code, only when the shell port is enabled.
 */
#include "documents/qt/ShellFormCommon.h"

#ifdef QL_HAVE_SHELL_DOCUMENT_PORT

#include "documents/qt/RQImageForm.h"
#include "documents/qt/RQImageStackForm.h"
#include "documents/qt/ShellFormCommonImpl.h"

// FormBase must be a complete type here, since the template derives from it.
template class TRQShellFormCommon<TRQImageForm, TRQSingleImageDocument>;
template class TRQShellFormCommon<TRQImageStackForm, TRQStackImageDocument>;

#endif
