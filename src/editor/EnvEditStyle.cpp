// The environment's LoadEditStyle, defined beside the editor because it needs the widget.
#include "app/Env.h"
#include "editor/EditStyle.h"

void TMyEnv::LoadEditStyle(TSciEdit* editor, const QString& aname, bool clearModified) {
    ApplyEditStyle(editor, aname, clearModified, {&NULLStyle, &SAMIStyle, &VELStyle});
}
