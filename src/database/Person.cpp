/*
 * Both part setters end in ComposeName, which leaves Name alone once SetName has raised NameSet;
 * no method here lowers it again.
 */
#include "database/Person.h"

void CPerson::SetName(const std::string& text)
{
    Name = text;
    NameSet = true;
}

void CPerson::SetLeadingName(const std::string& text)
{
    LeadingName = text;
    ComposeName();
}

void CPerson::SetTrailingName(const std::string& text)
{
    TrailingName = text;
    ComposeName();
}

void CPerson::ComposeName()
{
    if (!NameSet)
        Name = LeadingName + " " + TrailingName;
}
