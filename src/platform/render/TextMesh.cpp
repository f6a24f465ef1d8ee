#include "platform/render/TextMesh.h"

#include "platform/core/RenderRegistry.h"

TextMesh::~TextMesh() { RenderRegistry<TextMesh>::remove(this); }
void TextMesh::engineEnable() { RenderRegistry<TextMesh>::add(this); }
void TextMesh::engineDisable() { RenderRegistry<TextMesh>::remove(this); }
