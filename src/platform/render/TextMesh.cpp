/*
 * Lists enabled text meshes in ActiveComponents and removes them on disabling or destruction.
 */
#include "platform/render/TextMesh.h"

#include "platform/core/ActiveComponents.h"

TextMesh::~TextMesh() { ActiveComponents<TextMesh>::remove(this); }
void TextMesh::engineEnable() { ActiveComponents<TextMesh>::add(this); }
void TextMesh::engineDisable() { ActiveComponents<TextMesh>::remove(this); }
