// 32-bit thunk: void thunk_call(const void *fn, const void *arg, ThunkRecord *r), cdecl.
// Loads sentinels into ebx/esi/edi/ebp, pushes the one argument, calls fn
// (stdcall: fn must remove the argument), records esp, the four registers and
// the x87 environment, pops whatever the callee left on the x87 stack (the
// top into r->st0), and returns on its own saved stack.
    .text
    .globl _thunk_call
_thunk_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %eax
    movl 24(%esp), %ecx
    movl 28(%esp), %edx
    movl %edx, _thunk_record
    movl %esp, 8(%edx)
    movl $0x11111111, %ebx
    movl $0x22222222, %esi
    movl $0x33333333, %edi
    movl $0x44444444, %ebp
    pushl %ecx
    call *%eax
    movl _thunk_record, %ecx
    movl %eax, 0(%ecx)
    movl %esp, 16(%ecx)
    movl %ebx, 24(%ecx)
    movl %esi, 32(%ecx)
    movl %edi, 40(%ecx)
    movl %ebp, 48(%ecx)
    fnstenv 112(%ecx)
    fldenv 112(%ecx)
    movl 8(%ecx), %esp
    movzwl 120(%ecx), %eax      // tag word: two bits a register, 3 = empty
    xorl %edx, %edx
    movl $8, %esi
1:  movl %eax, %edi
    andl $3, %edi
    cmpl $3, %edi
    je 2f
    incl %edx
2:  shrl $2, %eax
    decl %esi
    jnz 1b
    movl %edx, 96(%ecx)
    testl %edx, %edx
    jz 4f
    fstpl 104(%ecx)
    decl %edx
3:  testl %edx, %edx
    jz 4f
    fstp %st(0)
    decl %edx
    jmp 3b
4:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .data
_thunk_record:
    .long 0
