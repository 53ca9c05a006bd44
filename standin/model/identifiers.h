// Identifiers: numbers that tell the entities of a part apart and that a copy of the part keeps.
// Edits need not look after them.
#pragma once

#include "model/refusal.h"

namespace standin {

// 0 for a body and for an entity in no body.
int IdentifierOf(Tag entity);

// The entity of that class or family, or 0.
Tag FindByIdentifier(Tag part, MX_CLASS_t wanted, int identifier);

// Gives the entity any identifier at all, a faulty one included.
void SetIdentifier(Tag entity, int identifier);

// Whether the part's identifiers are all positive and distinct.
bool HasSoundIdentifiers(Tag part);
void RectifyIdentifiers(Tag part);

// Notes that `copy`, in a copy of the part of `original`, goes by the same identifier.
void InheritIdentifier(Tag original, Tag copy);

}  // namespace standin
