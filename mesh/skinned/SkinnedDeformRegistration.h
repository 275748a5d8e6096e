#pragma once

class ClassDescriptor;

// The blend-shape and skin-attachment classes in registration order, null-terminated.
extern ClassDescriptor* const kSkinnedDeformClasses[];
